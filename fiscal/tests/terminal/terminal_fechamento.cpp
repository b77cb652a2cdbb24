// One terminal of the closing fault test, in a process of its own: its own connection (named after the terminal),
// the shared application folder the test prepared (settings, the fake authority's address table), and the real
// NFC-e issuer. It closes its sales, each opened first as a cashier would (the recovery settles a closing left
// between its steps), and tries again the ones not closed, for a bounded number of rounds. A sale planned to lose
// its connection before the authority has its session ended, by a second connection of its own, right before the
// NFC-e is sent. Each line of its output is one event: MENSAGEM (a message the cashier saw), ERRO (an error that
// reached the cashier), FECHADA or ABERTA (how each sale ended).
//
// With VANTORA_TERMINAL_ROTA=SAT it closes them with the SAT CF-e on its own fake device (the library the settings
// name), whose answer it carries itself, so that it injects the plan's faults around the device: its session ended
// while the device processes the sale or right after it answered, ended each time the write-back is tried (a row of
// the sale held meanwhile by a session of its own, named fechamento-dono-TERMINAL), or the answer lost.
//
// Usage: vantora_terminal_fechamento PASTA BANCO TERMINAL EMPRESA CAIXA CLIENTE USUARIO ARQUIVO_CA VENDA:FALHA...
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "core/SessaoOperacao.h"
#include "core/TravaFechamento.h"
#include "fiscal/EmissorNFCe.h"
#include "fiscal/TNFCe.h"
#include "fiscal/TNotaFiscal.h"
#include "fiscal/untConstSAT.h"
#include "sat/DAZuSAT.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/FechamentoVenda.h"
#include "testsupport/ProcessoTeste.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/SessoesBanco.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

namespace {

// The fault of the test's plan this terminal injects itself.
constexpr int kAntesDaAutoridade = 1;
// The SAT route's faults, all injected here.
constexpr int kSatEsperando = 1, kSatDepois = 2, kSatGravacaoImpossivel = 3, kSatRespostaPerdida = 4;
constexpr int kRodadas = 12;

void linha(const QString &texto)
{
    std::printf("%s\n", texto.simplified().toUtf8().constData());
    std::fflush(stdout);
}

core::ConnectionParams parametros(const QString &banco, const QString &nome)
{
    core::ConnectionParams p;
    p.host = qEnvironmentVariable("PGHOST");
    p.port = qEnvironmentVariableIntValue("PGPORT");
    p.user = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    p.password = qEnvironmentVariable("PGPASSWORD");
    p.database = banco;
    p.applicationName = nome;
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::preparaProcessoTeste();
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 10) {
        std::fprintf(stderr, "uso: %s PASTA BANCO TERMINAL EMPRESA CAIXA CLIENTE USUARIO ARQUIVO_CA VENDA:FALHA...\n", argv[0]);
        return 2;
    }
    const QString pasta = a[1], banco = a[2];
    const int terminal = a[3].toInt(), emp = a[4].toInt(), caixa = a[5].toInt(), cliente = a[6].toInt(), usuario = a[7].toInt();
    std::map<int, int> falhas; // sale -> planned fault
    QList<int> vendas;
    for (int i = 9; i < a.size(); ++i) {
        const QStringList v = a[i].split(QLatin1Char(':'));
        vendas << v.value(0).toInt();
        falhas[v.value(0).toInt()] = v.value(1).toInt();
    }

    core::setAppDir(pasta);
    core::Connection c;
    core::Connection injetor;
    try {
        c.open(parametros(banco, QStringLiteral("fechamento-terminal-%1").arg(terminal)));
        injetor.open(parametros(banco, QStringLiteral("fechamento-injetor-%1").arg(terminal)));
    } catch (const core::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 3;
    }
    core::setConexao(&c);
    core::RecProj().iEmp = emp;
    core::RecProj().iUsuario = usuario;
    core::RecProj().iIDCaixa = caixa;
    const core::Sessao sessao{emp, usuario};

    testsupport::ScriptedDialogs dialogos;
    testsupport::RecordingPosPrinter impressora;
    fiscal::AmbienteNFCe &amb = fiscal::ambienteNFCe();
    amb.arquivoCA = a[8];
    QFile servicos(pasta + QStringLiteral("/servicos-autoridade.ini"));
    if (!servicos.open(QIODevice::ReadOnly))
        return 4;
    amb.tabelaServicos = QString::fromUtf8(servicos.readAll()).split(QLatin1Char('\n'));
    amb.impressoraCaixa = [&impressora] { return &impressora; };
    amb.configuraImpressora = [](const QString &) { return true; };
    fiscal::EmissorNFCe emissor;
    const bool sat = qEnvironmentVariable("VANTORA_TERMINAL_ROTA") == QLatin1String("SAT");

    const QString nome = QStringLiteral("fechamento-terminal-%1").arg(terminal);
    // The terminal's own session ended, and gone (looked up by its name: the device's side runs on another thread).
    auto encerraPropria = [&] {
        const core::Result r = injetor.exec(QStringLiteral("select pid from pg_stat_activity where application_name = :app "
                                                           "and datname = current_database()"),
                                            core::Params{{QStringLiteral("app"), nome}});
        if (!r.isEmpty())
            testsupport::encerraSessao(injetor, r.field(0, 0).asInt());
    };

    // The SAT's side: the plan's fault of the sale being issued, once.
    int falhaSat = 0, vendaAtual = 0;
    std::thread vigia;
    std::atomic<bool> fimVigia{false};
    // The sale's row held by a session of its own, and the terminal's session ended each time it waits on it.
    auto seguraVenda = [&](int venda) {
        auto dono = std::make_shared<core::Connection>();
        dono->open(parametros(banco, QStringLiteral("fechamento-dono-%1").arg(terminal)));
        dono->begin();
        dono->exec(QStringLiteral("select 1 from venda where ven_001 = :v and emp_001 = :e for no key update"),
                   core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("e"), emp}});
        const int pidDono = testsupport::pidDe(*dono);
        fimVigia = false;
        vigia = std::thread([&, dono, pidDono] {
            core::Connection obs;
            obs.open(parametros(banco, QStringLiteral("fechamento-vigia-%1").arg(terminal)));
            for (int i = 0; i < core::kTentativasFechamento && !fimVigia;) {
                const core::Result r = obs.exec(QStringLiteral("select pid from pg_stat_activity where application_name = :app "
                                                               "and datname = current_database() and :dono = any(pg_blocking_pids(pid))"),
                                                core::Params{{QStringLiteral("app"), nome}, {QStringLiteral("dono"), pidDono}});
                if (r.isEmpty()) {
                    QThread::msleep(10);
                    continue;
                }
                testsupport::encerraSessao(obs, r.field(0, 0).asInt());
                ++i;
            }
            dono->rollback();
        });
    };
    auto largaVenda = [&] {
        if (!vigia.joinable())
            return;
        fimVigia = true;
        vigia.join();
    };
    if (sat) {
        fiscal::constSAT() = {};
        fiscal::untConstSAT::Inicializar();
        fiscal::ambienteSAT().impressoraCaixa = [&impressora] { return &impressora; };
        fiscal::ambienteSAT().configuraImpressora = [](const QString &) { return true; };
        const QByteArray biblioteca = fiscal::constSAT().NOME_DLL.toLocal8Bit();
        const QByteArray ativacao = fiscal::constSAT().CODIGO_ATIVACAO_SAT.toLatin1();
        // Held open while the terminal runs: the device keeps its sessions and numbers between requests, as a real
        // one does, whatever the engine loads and unloads.
        if (!dlopen(biblioteca.constData(), RTLD_NOW))
            return 5;
        fiscal::ambienteSAT().enviarDadosVenda = [&, biblioteca, ativacao](sat::TDAZuSAT &componente, const QByteArray &dados) {
            const int f = std::exchange(falhaSat, 0);
            if (f != 0)
                linha(QStringLiteral("INJETADA|%1").arg(f));
            if (f == kSatEsperando)
                encerraPropria();
            void *h = dlopen(biblioteca.constData(), RTLD_NOW);
            auto enviar = h ? reinterpret_cast<char *(*)(int, const char *, const char *)>(dlsym(h, "EnviarDadosVenda")) : nullptr;
            if (!enviar)
                throw std::runtime_error("biblioteca do SAT sem EnviarDadosVenda");
            const QByteArray resposta(enviar(componente.numeroSessao(), ativacao.constData(), dados.constData()));
            dlclose(h);
            if (f == kSatDepois)
                encerraPropria();
            else if (f == kSatGravacaoImpossivel)
                seguraVenda(vendaAtual);
            else if (f == kSatRespostaPerdida)
                throw std::runtime_error("Tempo de espera da resposta do SAT esgotado.");
            return resposta;
        };
    }
    auto relataMensagens = [&] {
        for (const testsupport::ShownDialog &d : dialogos.shown())
            linha(QStringLiteral("MENSAGEM|%1|%2").arg(d.text, d.details));
        dialogos.clear();
    };
    auto fechada = [&](int venda) {
        return c.exec(QStringLiteral("select 1 from venda where ven_001 = :v and emp_001 = :e and sit_001 = 1"),
                      core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("e"), emp}})
                   .rowCount() == 1;
    };

    std::map<int, bool> feitas, injetada;
    for (int rodada = 1; rodada <= kRodadas; ++rodada) {
        bool todas = true;
        for (int venda : vendas) {
            if (feitas[venda])
                continue;
            try {
                // The sale opened again: a closing left between its steps is settled first.
                const tables::Recuperacao r = tables::recuperaFechamento(c, sessao, emissor, dialogos, emp, venda, true);
                if (r == tables::Recuperacao::Concluida || (r != tables::Recuperacao::Pendente && r != tables::Recuperacao::EmOutroTerminal
                                                            && fechada(venda))) {
                    feitas[venda] = true;
                } else if (r == tables::Recuperacao::Nenhuma || r == tables::Recuperacao::Desfeita) {
                    const core::Result itens = c.exec(QStringLiteral("select coalesce(sum(ite_005), 0) from vendaitem where ven_001 = :v "
                                                                     "and emp_001 = :e and sit_001 = 4"),
                                                      core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("e"), emp}});
                    const core::Currency total = itens.field(0, 0).asCurrency();
                    tables::DadosFechamento d;
                    d.id_venda = venda;
                    d.id_empresa = emp;
                    d.nro_venda = venda;
                    d.id_caixa = caixa;
                    d.id_cliente = cliente;
                    d.valor = total;
                    // Cash and card on odd sales, card alone on even ones.
                    const core::Result formas = c.exec(QStringLiteral("select for_001 from formapgto where emp_001 = :e order by for_001"),
                                                       core::Params{{QStringLiteral("e"), emp}});
                    tables::LinhaPagamento cartao;
                    cartao.id_formapgto = formas.field(1, 0).asInt();
                    cartao.valor = total;
                    if (venda % 2 == 1) {
                        tables::LinhaPagamento dinheiro;
                        dinheiro.id_formapgto = formas.field(0, 0).asInt();
                        dinheiro.valor = core::Currency::fromInt(5);
                        dinheiro.dinheiro = true;
                        cartao.valor = total - dinheiro.valor;
                        d.pagamentos << dinheiro;
                    }
                    d.pagamentos << cartao;
                    d.rota = sat ? core::rota::SAT : core::rota::NFCE;
                    d.clube_pontos = true;
                    vendaAtual = venda;
                    falhaSat = sat && !injetada[venda] ? falhas[venda] : 0;
                    if (sat)
                        injetada[venda] = true;
                    else if (falhas[venda] == kAntesDaAutoridade && !injetada[venda])
                        d.informa = [&, venda](const QString &texto) {
                            if (!texto.isEmpty() && !injetada[venda]) {
                                injetada[venda] = true;
                                encerraPropria();
                            }
                        };
                    const tables::ResultadoFechamento f = tables::FechaVenda(c, sessao, emissor, dialogos, d);
                    largaVenda();
                    falhaSat = 0;
                    feitas[venda] = f.desfecho == tables::DesfechoFechamento::Fechado;
                }
            } catch (const std::exception &e) {
                largaVenda();
                linha(QStringLiteral("ERRO|%1|%2").arg(venda).arg(QString::fromUtf8(e.what())));
            }
            relataMensagens();
            todas = todas && feitas[venda];
        }
        if (todas)
            break;
    }
    for (int venda : vendas)
        linha(QStringLiteral("%1|%2").arg(feitas[venda] ? QStringLiteral("FECHADA") : QStringLiteral("ABERTA")).arg(venda));
    core::setConexao(nullptr);
    return 0;
}
