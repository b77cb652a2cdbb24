/*
 * Downloads the system's update, checks and starts it, then asks the program to end. btBaixarClick
 * runs the transfer on a worker thread while a local event loop keeps the window responding, and
 * passes the file and its signature to IniciaAtualizador. Once the updater has started,
 * encerraParaAtualizar() calls the registered function or, without one, sets a flag and queues a
 * quit. A failed download or start is reported and the program stays in use.
 */
#include "core/uDownload.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/uPadrao.h"
#include "platform/AssinaturaArquivo.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <typeinfo>

namespace core {

namespace {
// Whole kilobytes, rounded down, with Brazilian grouping: 5000000 bytes give 4882 and the text
// "4.882".
QString kb(qint64 bytes)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(bytes / 1024);
}

// The function lives in a local static, created at first use, so it can be registered at any point
// of the start-up.
std::function<void()> &encerramento()
{
    static std::function<void()> fn;
    return fn;
}
// Set only on the path without a registered function; when one is registered, encerramentoPedido()
// stays false.
bool g_encerramentoPedido = false;
} // namespace

// Returns an empty text once the updater is running, otherwise the reason for the user. The order
// is fixed: existence, signature, run permission, start. A failure after the first step also tries
// to delete the file and reports how that went.
QString IniciaAtualizador(const QString &arquivo, const QByteArray &assinatura, const QByteArray &chavePublica)
{
    const QString nome = QDir::toNativeSeparators(arquivo);
    QFile f(arquivo);
    if (!f.exists())
        return QStringLiteral("O arquivo %1 não existe.").arg(nome);
    // A file that fails its check or cannot start is never left runnable in the program's folder.
    const auto apaga = [&](const QString &motivo) -> QString {
        // A second QFile keeps the error of the deletion apart from that of f, whose text may
        // already be part of motivo.
        QFile baixado(arquivo);
        if (baixado.remove())
            return motivo + QStringLiteral("\r\n\r\nO arquivo baixado foi apagado.");
        return motivo + QStringLiteral("\r\n\r\nNão foi possível apagar o arquivo baixado %1: %2").arg(nome, baixado.errorString());
    };
    // The check comes first: a file that fails it never gets its run bit.
    QString erro;
    if (!platform::verificaAssinaturaArquivo(arquivo, assinatura, chavePublica, &erro))
        return apaga(QStringLiteral("O arquivo baixado não passou na conferência de autenticidade: ") + erro);
    // The bits are added to those the file already has, so its other permissions stay.
    const QFileDevice::Permissions execucao = QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (!f.setPermissions(f.permissions() | QFileDevice::ReadOwner | QFileDevice::ReadUser | execucao))
        return apaga(QStringLiteral("Não foi possível marcar %1 como executável: %2").arg(nome, f.errorString()));
    QProcess p;
    // The absolute path makes the file that runs independent of the working directory set below.
    p.setProgram(QFileInfo(arquivo).absoluteFilePath());
    p.setArguments({});
    p.setWorkingDirectory(appDir());
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // Started detached, the updater goes on after this program ends; its streams point to the null
    // device, so it does not depend on this program's terminal.
    if (!p.startDetached()) {
        const QString motivo = p.errorString();
        return apaga(QStringLiteral("Não foi possível iniciar o atualizador %1: %2")
                         .arg(nome, motivo.isEmpty() ? QStringLiteral("erro desconhecido") : motivo));
    }
    return {};
}

// Replaces the function registered before; an empty one brings back the plain quit.
void setEncerraParaAtualizar(std::function<void()> fn)
{
    encerramento() = std::move(fn);
}

void encerraParaAtualizar()
{
    if (encerramento()) {
        encerramento()();
        return;
    }
    g_encerramentoPedido = true;
    // Queued, so the quit runs when control is back in the event loop and the calling click
    // handler can finish first. Without an application object only the flag is set.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool encerramentoPedido()
{
    return g_encerramentoPedido;
}

TFrmDownload::TFrmDownload(QWidget *parent, const ServicosFabricante &cfg, const QString &versao)
    : QDialog(parent), m_cfg(cfg), m_versao(versao)
{
    // Used for display only; the transfer gets the configuration and the version, not this
    // address.
    m_url = UrlAtualizacao(cfg, versao);
    m_destino = appPath(QStringLiteral("AtualizaVantora.exe"));
    setObjectName(QStringLiteral("FrmDownload"));
    setWindowTitle(QStringLiteral("Atualização do Sistema - ") + QCoreApplication::applicationVersion());
    auto *lay = new QVBoxLayout(this);
    lbTitulo = new QLabel(QStringLiteral("Existe uma atualização do sistema disponível para download"), this);
    lbImportancia = new QLabel(QStringLiteral("É de extrema importância que você mantenha seu sistema atualizado."), this);
    meInformacoes = new QPlainTextEdit(this);
    meInformacoes->setReadOnly(true);
    meInformacoes->setPlainText(QStringLiteral("Mantenha o seu sistema atualizado!"));
    lbBaixando = new QLabel(QStringLiteral("Baixando: ") + m_url, this);
    lbContador = new QLabel(this);
    pbProgresso = new QProgressBar(this);
    btBaixar = new QPushButton(QStringLiteral("Baixar Atualização"), this);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    lay->addWidget(lbTitulo);
    lay->addWidget(lbImportancia);
    lay->addWidget(meInformacoes, 1);
    lay->addWidget(lbBaixando);
    lay->addWidget(lbContador);
    lay->addWidget(pbProgresso);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btBaixar);
    botoes->addWidget(btCancelar);
    lay->addLayout(botoes);
    lbBaixando->hide();
    lbContador->hide();
    pbProgresso->hide();
    conecta(btBaixar, this, &TFrmDownload::btBaixarClick);
    conecta(btCancelar, this, &TFrmDownload::btCancelarClick);
    resize(560, 380);
}

void TFrmDownload::btCancelarClick()
{
    reject();
}

void TFrmDownload::mostraProgresso(qint64 recebido, qint64 total)
{
    // The bar takes int values, so sizes are capped at INT_MAX. The maximum goes first because
    // QProgressBar ignores a value outside its range.
    pbProgresso->setMaximum(int(qMin<qint64>(total, INT_MAX)));
    pbProgresso->setValue(int(qMin<qint64>(recebido, INT_MAX)));
    lbContador->setText(kb(recebido) + QStringLiteral(" de ") + kb(total) + QStringLiteral(" Kb"));
    // A total of 0 must not divide. With 512000 of 2048000 bytes the title starts with "25 %" and
    // the label reads "500 de 2.000 Kb".
    const qint64 pct = total > 0 ? recebido * 100 / total : 0;
    setWindowTitle(QString::number(pct) + QStringLiteral(" % de ") + QFileInfo(m_destino).fileName());
}

void TFrmDownload::btBaixarClick()
{
    try {
        btBaixar->hide();
        btCancelar->hide();
        lbBaixando->show();
        lbContador->show();
        pbProgresso->show();
        lbContador->setText(QStringLiteral("0 Kb de 0 Mb"));
        pbProgresso->setValue(0);
        setWindowTitle(QStringLiteral("0% de ") + m_url);

        // The transfer runs on a worker thread; progress comes back to this window through queued calls.
        QPointer<TFrmDownload> self(this);
        ResultadoDownload resultado;
        QEventLoop espera;
        // The worker writes resultado by reference, so this function must not return before the
        // thread has ended. The other inputs are copied, which keeps the thread away from the
        // dialog's members.
        QThread *worker = QThread::create([&resultado, self, cfg = m_cfg, versao = m_versao, destino = m_destino] {
            // An exception must not leave the thread's function, as that would end the whole
            // program; its text comes back in falha and turns the result into a failure.
            const QString falha = guardedWorker([&] {
                resultado = BaixaAtualizacao(cfg, versao, destino, [self](qint64 recebido, qint64 total) {
                    // Widgets may be touched only on the window's own thread. The pointer is
                    // tested again on delivery, because the call may wait in the queue.
                    QMetaObject::invokeMethod(
                        self, [self, recebido, total] {
                            if (self)
                                self->mostraProgresso(recebido, total);
                        },
                        Qt::QueuedConnection);
                    return true;
                });
            });
            if (!falha.isEmpty()) {
                resultado.ok = false;
                resultado.erro = falha;
            }
        });
        // Connected before the start so the signal cannot be missed. It comes from the other
        // thread and is queued, so even a worker that finishes before exec() still ends the loop.
        connect(worker, &QThread::finished, &espera, &QEventLoop::quit);
        worker->start();
        espera.exec();
        // finished is emitted shortly before the thread really ends, and deleting a QThread that
        // still runs aborts the program.
        worker->wait();
        delete worker;

        if (!resultado.ok) {
            dialogs().message({QStringLiteral("Erro ao realizar o download.\r\n\r\n") + resultado.erro,
                               QStringLiteral("Erro"), MsgIcon::Error},
                              this);
            reject();
            return;
        }
        // The updater replaces this program: it must start before the program says so and ends.
        const QString falha = IniciaAtualizador(m_destino, resultado.assinatura, m_cfg.chavePublicaAtualizacao);
        if (!falha.isEmpty()) {
            dialogs().message({QStringLiteral("Não foi possível iniciar a atualização.\r\n\r\n") + falha
                                   + QStringLiteral("\r\n\r\nO sistema continua em uso na versão atual."),
                               QStringLiteral("Erro"), MsgIcon::Error},
                              this);
            reject();
            return;
        }
        dialogs().message({QStringLiteral("O sistema conclui o Download e irá atualizar agora!\r\n\r\n"
                                          "Siga os passos do processo de atualização!"),
                           QStringLiteral("Download Concluído"), MsgIcon::Warning},
                          this);
        // The dialog is closed before the shutdown is requested, because a registered function
        // runs at once inside that call.
        accept();
        encerraParaAtualizar();
    } catch (const std::exception &e) {
        btBaixar->setText(QStringLiteral("Fechar"));
        btBaixar->show();
        dialogs().message({QStringLiteral("Erro tentando atualizar\rMensagem : ") + QString::fromUtf8(e.what())
                               + QStringLiteral("\rClasse ") + QString::fromLatin1(typeid(e).name()),
                           QStringLiteral("Erro"), MsgIcon::Error},
                          this);
    }
}

} // namespace core
