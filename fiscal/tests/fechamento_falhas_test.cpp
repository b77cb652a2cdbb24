// Terminals closing sales with the NFC-e at the same time, each its own process with its own connection, against
// one fake authority, while faults are injected at every step of a closing: the terminal's session ended before the
// authority is asked, while it waits on it, during the write-back of the document (once, and every time it is
// tried), during the success steps; the authority late past the terminal's time-out, slow, losing its answer,
// answering HTTP 500 or an empty body; and sessions ended at random moments besides (every 0.5 to 2.5 s). Sales
// share products in other orders. Afterwards every sale is settled (the last ones by a recovery here, as a next
// opening would) and: every document the authority authorised is on its sale and every closed sale holds its
// document; no number twice and no gap in the series; payments, cash entries and totals agree; no item lost and the
// stock moved once per item; no deadlock in the database and none that reached a cashier. Bounded by counts (sales,
// rounds of a terminal), with generous waits for what is not tested.
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "core/TravaFechamento.h"
#include "ApoioSAT.h"
#include "fiscal/EmissorNFCe.h"
#include "fiscal/TNFCe.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/FechamentoVenda.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/SessoesBanco.h"
#include "testsupport/TerminalNFCe.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/VendaFechada.h"
#include "testsupport/forms_apoio.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using core::Currency;
using testsupport::FakeSefaz;
namespace ch = settings_print::chaves;

namespace {

constexpr int EMP = 940, SERIE = 94, USUARIO = 7;
constexpr int TERMINAIS = 4, VENDAS_POR_TERMINAL = 11, PRODUTOS = 6, ITENS = 3;
constexpr int SALDO_INICIAL = 1000;

// The faults of the plan, one per sale in turn (the terminal injects the first; the authority's side the others).
enum Falha {
    Nenhuma,
    AntesDaAutoridade,   // the terminal's session ended right before the NFC-e is sent
    EsperandoAutoridade, // ended while the authority processes the document
    DuranteGravacao,     // ended while the write-back of the document waits on the sale's row
    GravacaoImpossivel,  // ended each time the write-back is tried: the closing stays pending
    DuranteConclusao,    // ended while the success steps wait on the customer's row
    AutoridadeLenta,     // the answer comes after the terminal's time-out
    AutoridadeDemorada,  // the answer comes late but in time
    RespostaPerdida,     // processed, answered with an empty body
    Http500,             // not processed, HTTP 500
    CorpoVazio,          // not processed, an empty body
    kFalhas
};

using testsupport::pidDe;

QString nomeTerminal(int t)
{
    return QStringLiteral("fechamento-terminal-%1").arg(t);
}

struct Item {
    int produto = 0;
    int quantidade = 1;
    Currency total;
};

struct VendaPlano {
    int id = 0;
    int terminal = 0;
    Falha falha = Nenhuma;
    std::vector<Item> itens;
    Currency total;
};

// Faults of the authority's side and the injections that wait on a terminal's session: each holds a row on a
// session of its own and ends the terminal's session each time it waits on that row, then lets the row go.
class Injetor {
public:
    ~Injetor() { espera(); }

    // Holds the row now (the terminal is waiting on the authority, its session idle) and, on a thread, ends the
    // terminal's session `vezes` times as it comes to wait on the row.
    void segura(int terminal, const QString &sqlLinha, const core::Params &p, int vezes)
    {
        auto dono = testsupport::TestDatabase::instance().connect();
        dono->begin();
        dono->exec(sqlLinha, p);
        const int pidDono = pidDe(*dono);
        ++ativos[terminal];
        std::lock_guard<std::mutex> l(m_mutex);
        m_threads.emplace_back([this, terminal, vezes, pidDono, dono = std::shared_ptr<core::Connection>(std::move(dono))] {
            auto obs = testsupport::TestDatabase::instance().connect();
            for (int i = 0; i < vezes; ++i) {
                const QDeadlineTimer prazo(120000);
                int vitima = 0;
                while (!vitima && !prazo.hasExpired()) {
                    const core::Result r = obs->exec(QStringLiteral("select pid from pg_stat_activity where application_name = :app "
                                                                    "and datname = current_database() and :dono = any(pg_blocking_pids(pid))"),
                                                     core::Params{{QStringLiteral("app"), nomeTerminal(terminal)}, {QStringLiteral("dono"), pidDono}});
                    if (!r.isEmpty())
                        vitima = r.field(0, 0).asInt();
                    else
                        QThread::msleep(10);
                }
                if (!vitima) {
                    std::lock_guard<std::mutex> l(m_mutex);
                    problemas << QStringLiteral("terminal %1 never waited on the row held (%2 of %3)").arg(terminal).arg(i + 1).arg(vezes);
                    break;
                }
                testsupport::encerraSessao(*obs, vitima);
                ++injetadas;
            }
            dono->rollback();
            --ativos[terminal];
        });
    }
    void espera()
    {
        std::vector<std::thread> ts;
        {
            std::lock_guard<std::mutex> l(m_mutex);
            ts.swap(m_threads);
        }
        for (std::thread &t : ts)
            t.join();
    }

    std::atomic<int> ativos[TERMINAIS] = {};
    std::atomic<int> injetadas{0};
    QStringList problemas;

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

// The rows of a query as "a|b;c|d".
std::string linhas(core::Connection &, const QString &sql)
{
    return apoio::linhas(sql).toStdString();
}

std::string str(const QString &s) { return s.toStdString(); }

// What the terminals saw, printed when anything of the test failed.
struct RelatoSeFalhar {
    const QString &texto;
    ~RelatoSeFalhar()
    {
        if (::testing::Test::HasFailure())
            std::fprintf(stderr, "%s\n", texto.toUtf8().constData());
    }
};

// The SAT route's faults, one per sale of a terminal in turn, all injected by the terminal around its own device:
// its session ended while the device processes the sale, right after the device answered, each time the write-back
// is tried (the closing stays pending until the next opening), or the device's answer lost.
enum FalhaSat { SatNenhuma, SatEsperando, SatDepois, SatGravacaoImpossivel, SatRespostaPerdida, kFalhasSat };

class FechamentoSobFalhas : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        core::Connection &c = testsupport::db();
        c.execRaw(QStringLiteral(
            "delete from caixaitem where id_empresa = 940; delete from encerravendaitem where emp_001 = 940; "
            "delete from encerravenda where emp_001 = 940; delete from creceber where id_empresa = 940; "
            "delete from movimentoestoque where id_empresa = 940; delete from movimentocontacliente where id_empresa = 940; "
            "delete from vendaitem where emp_001 = 940; delete from venda where emp_001 = 940; "
            "delete from setor_estoque_material where id_empresa = 940; delete from setor_estoque where id_empresa = 940; "
            "delete from caixa where id_empresa = 940; delete from clientes where emp_001 = 940; "
            "delete from formapgto where emp_001 = 940; delete from materiais where emp_001 = 940; delete from series where serie = 94; "
            "insert into usuarios (usu_001, usu_002, usu_003, sit_001) values (7, 'ANA', 'ANA', 4) on conflict do nothing"));
        empresa = std::make_unique<testsupport::VendaFechada>(c, EMP);
        for (int p = 0; p < PRODUTOS; ++p) {
            testsupport::ProdutoFiscal f;
            f.descricao = QStringLiteral("PRODUTO %1").arg(p + 1);
            f.icms = Currency::fromInt(18);
            produtos << empresa->produto(f);
        }
        c.execRaw(QStringLiteral("update materiais set id_setor = 1, sit_001 = 4 where emp_001 = 940; "
                                 "insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) values (1, 940, 'ALMOXARIFADO', 4); "
                                 "insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) "
                                 "select mat_001, 1, 940, %1 from materiais where emp_001 = 940; "
                                 "insert into series (id, serie, sequencial) values ((select coalesce(max(id), 0) + 1 from series), 94, 0)")
                      .arg(SALDO_INICIAL));
        for (int t = 0; t < TERMINAIS; ++t) {
            c.exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (:cx, 940, 7, 4, 0)"),
                   core::Params{{QStringLiteral("cx"), caixa(t)}});
            c.exec(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, sit_001, id_situacao_spc, pontos_atuais) "
                                  "values (:cli, 940, :nome, 4, 1, 0)"),
                   core::Params{{QStringLiteral("cli"), cliente(t)}, {QStringLiteral("nome"), QStringLiteral("CLIENTE %1").arg(t + 1)}});
        }
        // Sales of three items each; neighbours share products in another order.
        for (int g = 0; g < TERMINAIS * VENDAS_POR_TERMINAL; ++g) {
            VendaPlano v;
            v.id = g + 1;
            v.terminal = g / VENDAS_POR_TERMINAL;
            v.falha = Falha(g % kFalhas);
            for (int i = 0; i < ITENS; ++i) {
                const int p = (g + 2 * (g % 2 ? ITENS - 1 - i : i)) % PRODUTOS;
                Item it;
                it.produto = produtos[p];
                it.quantidade = 1 + (g + i) % 2;
                it.total = Currency::fromCents((1000 + 250 * p) * it.quantidade);
                v.itens.push_back(it);
                v.total += it.total;
            }
            c.exec(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, cli_001, ven_008, ven_007, dat_001_1) "
                                  "values (:v, :v, 940, 'M', 0, :cli, 0, 0, localtimestamp)"),
                   core::Params{{QStringLiteral("v"), v.id}, {QStringLiteral("cli"), cliente(v.terminal)}});
            for (int i = 0; i < ITENS; ++i)
                c.exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, ite_008, ite_011) "
                                      "values (940, :v, :i, :m, :q, :u, :t, 4, 'S', 'N')"),
                       core::Params{{QStringLiteral("v"), v.id},
                                    {QStringLiteral("i"), i + 1},
                                    {QStringLiteral("m"), v.itens[size_t(i)].produto},
                                    {QStringLiteral("q"), v.itens[size_t(i)].quantidade},
                                    {QStringLiteral("u"), QVariant::fromValue(Currency::fromCents(v.itens[size_t(i)].total.raw() / 100 / v.itens[size_t(i)].quantidade))},
                                    {QStringLiteral("t"), QVariant::fromValue(v.itens[size_t(i)].total)}});
            vendas.push_back(v);
        }

        testsupport::apontaNFCeParaFakeSefaz(sefaz, &impressora);
        ch::CODSERIENFCE.gravar(QString::number(SERIE));
        ch::EDNFCENUMEROVIAS.gravar(1);
        ch::EDNFCEJUSTIFICATIVACONTINGENCIA.gravar(QStringLiteral("Sem acesso a internet no momento"));
        QFile servicos(pasta.caminho() + QStringLiteral("/servicos-autoridade.ini"));
        ASSERT_TRUE(servicos.open(QIODevice::WriteOnly));
        servicos.write(fiscal::ambienteNFCe().tabelaServicos.join(QLatin1Char('\n')).toUtf8());
        servicos.close();
        core::RecProj() = {};
        core::RecProj().iEmp = EMP;
        core::RecProj().iUsuario = USUARIO;
        deadlocksAntes = deadlocks();
    }

    void TearDown() override
    {
        injetor.espera();
        fiscal::ambienteNFCe() = {};
        core::RecProj() = {};
    }

    static int caixa(int t) { return 9401 + t; }
    static int cliente(int t) { return 9401 + t; }

    static qint64 deadlocks()
    {
        auto c = testsupport::TestDatabase::instance().connect();
        return c->exec(QStringLiteral("select deadlocks from pg_stat_database where datname = current_database()")).field(0, 0).asInt64();
    }

    // Sessions of the terminals ended at random moments, every `minimo` to `minimo` + `faixa` ms, until `parar`, but
    // never of a terminal while an injection waits on it (one of the test's, or a row a terminal holds itself).
    std::thread derrubador(std::atomic<bool> &parar, std::atomic<int> &quedas, int minimo, int faixa)
    {
        return std::thread([this, &parar, &quedas, minimo, faixa] {
            auto c = testsupport::TestDatabase::instance().connect();
            std::mt19937 sorte(94);
            while (!parar) {
                const QDeadlineTimer pausa(minimo + int(sorte() % unsigned(faixa)));
                while (!parar && !pausa.hasExpired())
                    QThread::msleep(20);
                const int t = int(sorte() % TERMINAIS);
                if (parar || injetor.ativos[t] > 0)
                    continue;
                const core::Result r = c->exec(QStringLiteral("select pid from pg_stat_activity where application_name = :app "
                                                              "and datname = current_database() and not exists (select 1 from "
                                                              "pg_stat_activity d where d.application_name = :dono)"),
                                               core::Params{{QStringLiteral("app"), nomeTerminal(t)},
                                                            {QStringLiteral("dono"), QStringLiteral("fechamento-dono-%1").arg(t)}});
                if (!r.isEmpty()) {
                    testsupport::encerraSessao(*c, r.field(0, 0).asInt());
                    ++quedas;
                }
            }
        });
    }

    // Runs the terminals, each with its sales as VENDA:FAULT, until they end; what each printed.
    QString rodaTerminais(const std::vector<QStringList> &vendasDe, const QProcessEnvironment &ambiente)
    {
        std::vector<std::unique_ptr<QProcess>> terminais;
        for (int t = 0; t < TERMINAIS; ++t) {
            QStringList args{pasta.caminho(), testsupport::TestDatabase::instance().params().database, QString::number(t), QString::number(EMP),
                             QString::number(caixa(t)), QString::number(cliente(t)), QString::number(USUARIO), FakeSefaz::caBundle()};
            args << vendasDe[size_t(t)];
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(ambiente);
            p->setStandardOutputFile(pasta.caminho() + QStringLiteral("/terminal-%1.out").arg(t));
            p->setStandardErrorFile(pasta.caminho() + QStringLiteral("/terminal-%1.err").arg(t));
            p->start(QStringLiteral(TERMINAL_FECHAMENTO), args);
            terminais.push_back(std::move(p));
        }
        QStringList saidas;
        for (int t = 0; t < TERMINAIS; ++t) {
            QProcess &p = *terminais[size_t(t)];
            const bool terminou = p.waitForStarted(60000) && p.waitForFinished(480000);
            if (!terminou)
                p.kill();
            p.waitForFinished(60000);
            EXPECT_TRUE(terminou && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                << "terminal " << t << " exit " << p.exitCode();
            QFile out(pasta.caminho() + QStringLiteral("/terminal-%1.out").arg(t)), err(pasta.caminho() + QStringLiteral("/terminal-%1.err").arg(t));
            out.open(QIODevice::ReadOnly);
            err.open(QIODevice::ReadOnly);
            saidas << QStringLiteral("== terminal %1\n").arg(t) + QString::fromUtf8(out.readAll()) + QString::fromUtf8(err.readAll());
        }
        return saidas.join(QStringLiteral("\n"));
    }

    // No cashier saw a deadlock or a serialization failure.
    static void semConflitos(const QString &relato)
    {
        for (const QString &l : relato.split(QLatin1Char('\n')))
            EXPECT_FALSE(l.contains(QStringLiteral("deadlock"), Qt::CaseInsensitive) || l.contains(QStringLiteral("serializ"), Qt::CaseInsensitive)
                         || l.contains(QStringLiteral("could not serialize")))
                << l.toStdString();
    }

    // The sales `usadas` closed: payments, cash entries and the sale agree with the items; every item there, paid
    // and moved out of stock once; the stock of each product down by what they sold; one loyalty point per sale;
    // and no deadlock in the database.
    void confereVendas(const std::vector<VendaPlano> &usadas)
    {
        core::Connection &c = testsupport::db();
        for (const VendaPlano &v : usadas) {
            const QString total = v.total.toString(2);
            EXPECT_EQ(linhas(c, QStringLiteral("select e.enc_003::numeric(15,2), (select sum(i.ite_003) from encerravendaitem i where i.enc_001 = e.enc_001 "
                                               "and i.emp_001 = 940)::numeric(15,2), (select sum(x.valor) from caixaitem x where x.id_encerravenda = e.enc_001 "
                                               "and x.id_empresa = 940)::numeric(15,2), (select v.ven_009 from venda v where v.ven_001 = e.ven_001 "
                                               "and v.emp_001 = 940)::numeric(15,2), (select sum(ite_005) from vendaitem i where i.ven_001 = e.ven_001 "
                                               "and i.emp_001 = 940)::numeric(15,2) from encerravenda e where e.ven_001 = %1 and e.emp_001 = 940")
                                    .arg(v.id)),
                      str(QStringList(5, total).join(QLatin1Char('|'))))
                << "sale " << v.id;
            EXPECT_EQ(linhas(c, QStringLiteral("select count(*), count(*) filter (where ite_012 = 'S'), (select count(*) from movimentoestoque m "
                                               "where m.id_venda = %1 and m.id_empresa = 940) from vendaitem where ven_001 = %1 and emp_001 = 940")
                                    .arg(v.id)),
                      str(QStringLiteral("%1|%1|%1").arg(ITENS)))
                << "sale " << v.id;
        }
        std::map<int, int> saidaPorProduto;
        for (const VendaPlano &v : usadas)
            for (const Item &i : v.itens)
                saidaPorProduto[i.produto] += i.quantidade;
        for (const auto &[produto, quantidade] : saidaPorProduto)
            EXPECT_EQ(linhas(c, QStringLiteral("select quantidade::int from setor_estoque_material where id_material = %1 and id_setor = 1 "
                                               "and id_empresa = 940")
                                    .arg(produto)),
                      str(QString::number(SALDO_INICIAL - quantidade)))
                << "product " << produto;
        EXPECT_EQ(linhas(c, QStringLiteral("select sum(pontos_atuais) from clientes where emp_001 = 940")), str(QString::number(usadas.size())));
        EXPECT_EQ(deadlocks(), deadlocksAntes);
    }

    const VendaPlano *plano(int venda) const
    {
        for (const VendaPlano &v : vendas)
            if (v.id == venda)
                return &v;
        return nullptr;
    }

    // The authority's side of the plan, decided for the first authorisation request of each sale.
    FakeSefaz::FalhaPedido escolhe(const testsupport::FakeHttpRequest &req)
    {
        const auto m = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(QString::fromUtf8(req.body));
        if (!m.hasMatch())
            return {};
        const QString chave = m.captured(1);
        if (!conexaoAutoridade)
            conexaoAutoridade = testsupport::TestDatabase::instance().connect();
        core::Connection &c = *conexaoAutoridade;
        const core::Result r = c.exec(QStringLiteral("select ven_001 from venda where emp_001 = 940 and nfce_serie = :s and nfce_numero = :n"),
                                      core::Params{{QStringLiteral("s"), chave.mid(22, 3).toInt()}, {QStringLiteral("n"), chave.mid(25, 9).toInt()}});
        const VendaPlano *v = r.isEmpty() ? nullptr : plano(r.field(0, 0).asInt());
        if (!v || jaFalhou.contains(v->id))
            return {};
        jaFalhou.insert(v->id);
        const core::Params venda{{QStringLiteral("v"), v->id}};
        FakeSefaz::FalhaPedido f;
        switch (v->falha) {
        case EsperandoAutoridade: {
            // The terminal's session (already gone when a random end came first: the same fault).
            const core::Result sessao = c.exec(QStringLiteral("select pid from pg_stat_activity where application_name = :app "
                                                              "and datname = current_database()"),
                                               core::Params{{QStringLiteral("app"), nomeTerminal(v->terminal)}});
            if (!sessao.isEmpty())
                testsupport::encerraSessao(c, sessao.field(0, 0).asInt());
            break;
        }
        case DuranteGravacao:
        case GravacaoImpossivel:
            injetor.segura(v->terminal, QStringLiteral("select 1 from venda where ven_001 = :v and emp_001 = 940 for no key update"), venda,
                           v->falha == DuranteGravacao ? 1 : core::kTentativasFechamento);
            break;
        case DuranteConclusao:
            injetor.segura(v->terminal, QStringLiteral("select 1 from clientes where cli_001 = :c and emp_001 = 940 for no key update"),
                           core::Params{{QStringLiteral("c"), cliente(v->terminal)}}, 1);
            break;
        case AutoridadeLenta: // past the terminal's ten seconds
            f.falha = FakeSefaz::Falha::Atraso;
            f.atrasoMs = 14000;
            break;
        case AutoridadeDemorada:
            f.falha = FakeSefaz::Falha::Atraso;
            f.atrasoMs = 1500;
            break;
        case RespostaPerdida:
            f.perderResposta = true;
            break;
        case Http500:
            f.falha = FakeSefaz::Falha::Http500;
            break;
        case CorpoVazio:
            f.falha = FakeSefaz::Falha::RespostaVazia;
            break;
        default:
            break;
        }
        return f;
    }

    testsupport::PastaAplicacao pasta;
    FakeSefaz sefaz;
    testsupport::RecordingPosPrinter impressora;
    testsupport::ScriptedDialogs dialogos;
    std::unique_ptr<testsupport::VendaFechada> empresa;
    QList<int> produtos;
    std::vector<VendaPlano> vendas;
    qint64 deadlocksAntes = 0;
    Injetor injetor;
    std::unique_ptr<core::Connection> conexaoAutoridade; // the fake's thread's own
    QSet<int> jaFalhou;
};

} // namespace

TEST_F(FechamentoSobFalhas, TerminalsClosingThroughFaultsLoseNothingAndSettleEverySale)
{
    sefaz.setFalhaPorPedido(QStringLiteral("NFeAutorizacao4"), [this](const testsupport::FakeHttpRequest &r) { return escolhe(r); });

    std::atomic<bool> parar{false};
    std::atomic<int> quedas{0};
    std::thread derruba = derrubador(parar, quedas, 500, 2000);
    std::vector<QStringList> vendasDe(TERMINAIS);
    for (const VendaPlano &v : vendas)
        vendasDe[size_t(v.terminal)] << QStringLiteral("%1:%2").arg(v.id).arg(int(v.falha));
    const QString relato = rodaTerminais(vendasDe, QProcessEnvironment::systemEnvironment());
    parar = true;
    derruba.join();
    injetor.espera();
    const RelatoSeFalhar mostraRelato{relato};

    // Every planned injection happened; no cashier saw a deadlock or a serialization failure.
    EXPECT_TRUE(injetor.problemas.isEmpty()) << injetor.problemas.join(QLatin1Char('\n')).toStdString();
    int esperadas = 0;
    for (const VendaPlano &v : vendas)
        esperadas += v.falha == DuranteGravacao || v.falha == DuranteConclusao ? 1 : v.falha == GravacaoImpossivel ? core::kTentativasFechamento : 0;
    EXPECT_EQ(injetor.injetadas.load(), esperadas);
    EXPECT_EQ(jaFalhou.size(), int(vendas.size()));
    semConflitos(relato);
    // The write-back that could not be made was told as pending.
    EXPECT_TRUE(relato.contains(tables::textoFechamentoPendente().simplified()));

    // The sales a terminal left unsettled are settled when opened again (here).
    core::Connection &c = testsupport::db();
    fiscal::EmissorNFCe emissor;
    for (int rodada = 0; rodada < 3; ++rodada)
        for (const VendaPlano &v : vendas)
            if (c.exec(QStringLiteral("select 1 from venda where ven_001 = :v and emp_001 = 940 and sit_001 = 1"), core::Params{{QStringLiteral("v"), v.id}})
                    .isEmpty())
                tables::recuperaFechamento(c, core::Sessao{EMP, USUARIO}, emissor, dialogos, EMP, v.id, true);

    // Every sale closed once, holding its authorised document, nothing pending.
    EXPECT_EQ(linhas(c, QStringLiteral("select count(*), count(*) filter (where sit_001 = 1 and length(ven_038) = 44 and tipofiscal = 'NFCE' "
                                       "and nfce_chave_pendente is null) from venda where emp_001 = 940")),
              str(QStringLiteral("%1|%1").arg(vendas.size())));
    EXPECT_EQ(linhas(c, QStringLiteral("select v.ven_001, count(e.enc_001) from venda v left join encerravenda e on e.ven_001 = v.ven_001 "
                                       "and e.emp_001 = v.emp_001 and e.situacao_fiscal = 'A' and e.chave_fiscal = v.ven_038 "
                                       "where v.emp_001 = 940 group by v.ven_001 having count(e.enc_001) <> 1 or "
                                       "(select count(*) from encerravenda x where x.ven_001 = v.ven_001 and x.emp_001 = 940) <> 1")),
              "");
    // Every document the authority authorised is on its sale, each once.
    QStringList autorizadas;
    for (const FakeSefaz::Autorizada &a : sefaz.autorizadas())
        autorizadas << a.chave;
    autorizadas.sort();
    EXPECT_EQ(str(autorizadas.join(QLatin1Char(';'))),
              linhas(c, QStringLiteral("select ven_038 from venda where emp_001 = 940 and ven_038 is not null order by ven_038")));
    // One number per sale, none twice, none skipped, the counter at the last.
    EXPECT_EQ(linhas(c, QStringLiteral("select count(distinct numero_cupom), min(numero_cupom), max(numero_cupom), "
                                       "count(*) filter (where ven_036 = '94' and nfce_numero = numero_cupom and substr(ven_038, 26, 9)::int = numero_cupom) "
                                       "from venda where emp_001 = 940")),
              str(QStringLiteral("%1|1|%1|%1").arg(vendas.size())));
    EXPECT_EQ(linhas(c, QStringLiteral("select sequencial from series where serie = 94")), str(QString::number(vendas.size())));
    confereVendas(vendas);
    EXPECT_GT(quedas.load(), 0);
}

TEST_F(FechamentoSobFalhas, TerminalsClosingWithTheSatThroughFaultsPutEveryCFeOnItsSale)
{
    // Each terminal drives a fake device of its own, the one the settings of the shared folder name.
    apoio_sat::apontaSATParaFake();
    ch::CXMODOIMPCAIXA.gravar(1);
    std::vector<VendaPlano> usadas;
    std::vector<QStringList> vendasDe(TERMINAIS);
    for (const VendaPlano &v : vendas) {
        QStringList &deste = vendasDe[size_t(v.terminal)];
        if (deste.size() >= kFalhasSat)
            continue;
        deste << QStringLiteral("%1:%2").arg(v.id).arg(deste.size());
        usadas.push_back(v);
    }
    std::atomic<bool> parar{false};
    std::atomic<int> quedas{0};
    // Besides the plan's faults, sessions ended at random (a quick run may end before the first): the SAT's closings
    // are quicker than the authority's, so more often.
    std::thread derruba = derrubador(parar, quedas, 100, 400);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("VANTORA_TERMINAL_ROTA"), QStringLiteral("SAT"));
    const QString relato = rodaTerminais(vendasDe, ambiente);
    parar = true;
    derruba.join();
    const RelatoSeFalhar mostraRelato{relato};
    semConflitos(relato);
    // Each write-back that could not be made, and each answer lost, was told as pending; every sale then closed by
    // its terminal (opened again, as a cashier would). A random end of a session may come before the device is asked
    // and take a planned fault's place, so the faults counted are those the terminals injected.
    const auto conta = [&](const QString &inicio, const QString &motivo) {
        int n = 0;
        for (const QString &l : relato.split(QLatin1Char('\n')))
            n += l.startsWith(inicio) && l.contains(motivo);
        return n;
    };
    const QString pendente = QStringLiteral("MENSAGEM|") + tables::textoFechamentoPendente();
    const int gravacoesImpossiveis = conta(QStringLiteral("INJETADA|3"), QString());
    const int respostasPerdidas = conta(QStringLiteral("INJETADA|4"), QString());
    EXPECT_GT(gravacoesImpossiveis + respostasPerdidas, 0);
    EXPECT_GE(conta(pendente, QStringLiteral("foi autorizado, mas não foi possível gravá-lo na venda")), gravacoesImpossiveis);
    EXPECT_GE(conta(pendente, QStringLiteral("Tempo de espera da resposta do SAT esgotado.")), respostasPerdidas);
    EXPECT_FALSE(relato.contains(QStringLiteral("ABERTA|")));

    core::Connection &c = testsupport::db();
    QStringList ids;
    for (const VendaPlano &v : usadas)
        ids << QString::number(v.id);
    const QString dessas = ids.join(QLatin1Char(','));
    // Every sale closed once, holding its CF-e, nothing pending; the sales of the other test left alone.
    EXPECT_EQ(linhas(c, QStringLiteral("select count(*) filter (where sit_001 = 1 and length(ven_038) = 44 and tipofiscal = 'SAT' "
                                       "and nfce_chave_pendente is null and ven_001 in (%1)), count(*) filter (where ven_001 not in (%1) "
                                       "and (sit_001 <> 0 or ven_038 is not null)) from venda where emp_001 = 940")
                            .arg(dessas)),
              str(QStringLiteral("%1|0").arg(usadas.size())));
    EXPECT_EQ(linhas(c, QStringLiteral("select v.ven_001, count(e.enc_001) from venda v left join encerravenda e on e.ven_001 = v.ven_001 "
                                       "and e.emp_001 = v.emp_001 and e.situacao_fiscal = 'A' and e.chave_fiscal = v.ven_038 "
                                       "where v.emp_001 = 940 and v.ven_001 in (%1) group by v.ven_001 having count(e.enc_001) <> 1 or "
                                       "(select count(*) from encerravenda x where x.ven_001 = v.ven_001 and x.emp_001 = 940) <> 1")
                            .arg(dessas)),
              "");
    // Every CF-e a device issued (each filed in the shared folder as it was issued) is on its sale, each once.
    QStringList emitidas;
    QDirIterator it(pasta.caminho() + QStringLiteral("/CFeVenda"), {QStringLiteral("CFe*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        emitidas << it.nextFileInfo().fileName().mid(3, 44);
    emitidas.sort();
    EXPECT_EQ(int(emitidas.size()), int(usadas.size()));
    EXPECT_EQ(str(emitidas.join(QLatin1Char(';'))),
              linhas(c, QStringLiteral("select ven_038 from venda where emp_001 = 940 and ven_038 is not null order by ven_038")));
    // Each device's numbers, one per sale of its terminal: none twice, none skipped.
    for (int t = 0; t < TERMINAIS; ++t) {
        QStringList deste;
        for (const VendaPlano &v : usadas)
            if (v.terminal == t)
                deste << QString::number(v.id);
        EXPECT_EQ(linhas(c, QStringLiteral("select count(distinct numero_cupom), min(numero_cupom), max(numero_cupom) from venda "
                                           "where emp_001 = 940 and ven_001 in (%1)")
                                .arg(deste.join(QLatin1Char(',')))),
                  str(QStringLiteral("%1|1|%1").arg(deste.size())))
            << "terminal " << t;
    }
    confereVendas(usadas);
}
