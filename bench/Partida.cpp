// Start-up: the real program, from process start to its login window shown (offscreen), against a copy
// of the template database named in the CONF/SERVER.XML of an application folder of its own.
#include "bench/Apoio.h"

#include "core/AvisoLogin.h"
#include "core/ConexaoBanco.h"
#include "core/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int kEsperaMs = 120000;

// Starts the program and waits for the probe's line; empty when it came, else what went wrong.
// The program then closes its login window and ends (not timed).
QString partida(const QString &programa, const QProcessEnvironment &ambiente, benchmark::State *state)
{
    QProcess p;
    p.setProgram(programa);
    p.setArguments({});
    p.setProcessEnvironment(ambiente);
    p.start();
    if (!p.waitForStarted(kEsperaMs))
        return QStringLiteral("o programa não iniciou: ") + p.errorString();
    QElapsedTimer relogio;
    relogio.start();
    bool mostrado = false;
    while (!mostrado && relogio.elapsed() < kEsperaMs) {
        while (p.canReadLine())
            if (p.readLine().trimmed() == core::kLinhaLoginMostrado)
                mostrado = true;
        if (!mostrado && !p.waitForReadyRead(int(kEsperaMs - relogio.elapsed())))
            break;
    }
    if (state)
        state->PauseTiming();
    QString erro;
    if (!mostrado) {
        p.kill();
        p.waitForFinished(kEsperaMs);
        erro = QStringLiteral("a janela de login não apareceu: ")
               + QString::fromUtf8(p.readAllStandardError().right(400)).simplified();
    } else if (!p.waitForFinished(kEsperaMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(kEsperaMs);
        erro = QStringLiteral("o programa não terminou ao fechar o login: ")
               + QString::fromUtf8(p.readAllStandardError().right(400)).simplified();
    }
    if (state)
        state->ResumeTiming();
    return erro;
}

// Each iteration: a new process of the program until its login window is shown. The application folder
// is the one of a terminal already started once (the first start, untimed, writes its settings).
void BM_PartidaAteLogin(benchmark::State &state)
{
    if (!bench::temServidor(state))
        return;
    const QString programa = QCoreApplication::applicationDirPath() + QStringLiteral("/vantora");
    QTemporaryDir pasta;
    if (!pasta.isValid()) {
        state.SkipWithError("sem pasta temporária para a aplicação");
        return;
    }
    // A database of its own: the program writes the terminal's settings into it.
    const QString nome = QStringLiteral("vbpart_%1").arg(QCoreApplication::applicationPid());
    const QString id = core::quoteIdentifier(nome);
    core::Connection admin;
    try {
        admin.open(bench::servidor(QStringLiteral("postgres")));
        admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS ") + id);
        admin.execRaw(QStringLiteral("CREATE DATABASE ") + id + QStringLiteral(" TEMPLATE vantora_template"));
    } catch (const core::DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
        return;
    }
    // The connection file as the program writes it (the password protected).
    const core::ConnectionParams p = bench::servidor(nome);
    core::DadosServidor d;
    d.servidor = p.host;
    d.porta = p.port;
    d.usuario = p.user;
    d.senha = p.password;
    d.banco = nome;
    core::gravarServidorXML(pasta.filePath(QStringLiteral("CONF/SERVER.XML")), d);

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("VANTORA_HOME"), pasta.path());
    ambiente.insert(QStringLiteral("VANTORA_AVISA_LOGIN"), QStringLiteral("1"));
    ambiente.remove(QStringLiteral("VANTORA_ADMIN_PASSWORD_FD"));
    ambiente.remove(QStringLiteral("VANTORA_ADMIN_PASSWORD"));

    QString erro = partida(programa, ambiente, nullptr);
    if (erro.isEmpty())
        for (auto _ : state) {
            erro = partida(programa, ambiente, &state);
            if (!erro.isEmpty())
                break;
        }
    try {
        admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS ") + id);
    } catch (const core::DbError &) {
    }
    if (!erro.isEmpty())
        state.SkipWithError(qPrintable(erro));
    state.SetLabel("processo novo até a janela de login");
}

} // namespace

BENCHMARK(BM_PartidaAteLogin)->Name("partida/ate_janela_login")->Unit(benchmark::kMillisecond)->UseRealTime();
